#pragma once

/// Keeps the display platform's notice that it cannot pass on a window's size hints off
/// standard error: the offscreen platform gives it for every box, and it means nothing to an
/// operator. Every other message goes where it went before.
void filterPlatformNotices();
