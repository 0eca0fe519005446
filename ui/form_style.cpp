#include "ui/form_style.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace form_style {

void applyFormFont(QWidget& form) {
    // Where the Windows font is missing, the nearest in width that the system has: the
    // captions were sized for it and are cut short in a wider one.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    form.setFont(font);
}

}  // namespace form_style
