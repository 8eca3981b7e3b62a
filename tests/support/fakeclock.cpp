#include "support/fakeclock.h"
