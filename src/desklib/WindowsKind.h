#pragma once
// The Windows kind of the application and the UI toolkit (its own values, not the SDK's
// platform codes): which Windows the machine's version information names.
namespace desklib {

enum WindowsKind {
    kWindowsUnknown = 0,  // also NT-family versions above 5.1, and an unreadable version
    kWindows32s = 1,
    kWindows95 = 2,
    kWindows98 = 3,
    kWindows98SE = 4,
    kWindowsMe = 5,
    kWindowsNT4 = 6,  // NT 4.0 or older
    kWindows2000 = 7,
    kWindowsXP = 8,
};

// From the extended version record, or the basic one when that is refused.
WindowsKind GetWindowsKind();

}  // namespace desklib
