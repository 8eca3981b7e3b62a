#include "platform/passwordbox.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

// The application's style for everything but the mask of a pass-phrase box.
class PasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return QLatin1Char('*').unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void makePasswordBox(QLineEdit &box)
{
    auto *style = new PasswordStyle;
    // The box owns its style, which goes with it.
    style->setParent(&box);
    box.setStyle(style);
    box.setEchoMode(QLineEdit::Password);
}
