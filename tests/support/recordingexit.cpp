#include "support/recordingexit.h"
