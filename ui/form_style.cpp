#include "ui/form_style.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace form_style {

void applyFormFont(QWidget& form) {
    // Where the Windows font is missing, Liberation Sans Narrow (Debian's fonts-liberation):
    // at this size it is the one that fits every caption into its fixed control. The wider
    // ones after it are a last resort and cut a few captions short.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    form.setFont(font);
}

}  // namespace form_style
