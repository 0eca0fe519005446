#pragma once

class QWidget;

namespace form_style {

/// "MS Sans Serif" at 8 points is 11 pixels high; the layouts are laid out in pixels for it
/// and are not rescaled.
void applyFormFont(QWidget& form);

}  // namespace form_style
