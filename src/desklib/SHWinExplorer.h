#pragma once
// Gets the shell's Explorer windows off a drive before it is formatted, so that the shell holds
// nothing open on the volume.
namespace desklib {

class SHWinExplorer {
public:
    // The My Computer folder, where the first window showing the drive is sent.
    static constexpr const char* kMyComputerUrl =
        "file:///::%7B20D04FE0-3AEA-1069-A2D8-08002B30309D%7D";
    // No history, no cache read, no cache write, browser bar.
    static constexpr int kNavigateFlags = 46;
    static constexpr unsigned kSettleMs = 1000;

    // Every web-browser window of the shell whose location contains "<drive>:/" is dealt with:
    // the first browser window of the collection is navigated to My Computer, every later one
    // is closed (on Windows 98 Second Edition every one is closed). Then waits a second for the
    // shell to let go. Always 1.
    static int ReleaseDrive(char drive);
};

}  // namespace desklib
