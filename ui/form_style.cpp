#include "ui/form_style.h"

#include <QFont>
#include <QWidget>

namespace form_style {

void applyFormFont(QWidget& form) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    form.setFont(font);
}

}  // namespace form_style
