#pragma once
// What the volume label may hold. Texts are UTF-8 inside the program; on the key the label is
// code page 850, as DOS reads it, so its 11-character limit counts code page 850 bytes and a
// character that code page cannot hold is refused, with an explanation of its own. Control
// characters are refused like the 16 invalid characters: no FAT label can hold them.
#include <cstddef>
#include <string>
#include <string_view>

namespace bootutility::job {

// In the order the message about them follows.
inline constexpr std::string_view kInvalidLabelCharacters = "*\":;|\\/=+?><[].,";
constexpr size_t kLabelLimit = 11;
// String-table texts of the refusal: the message and its caption "Label Error".
constexpr int kLabelErrorText = 62;
constexpr int kLabelErrorCaption = 63;
// The refusal of a character outside code page 850; %s stands for the character.
constexpr int kLabelCodePageText = 73;

enum class LabelVerdict {
    Valid,             // also the empty label
    InvalidCharacter,  // one of the 16, a control character, or malformed UTF-8
    OutsideCodePage,   // a character code page 850 cannot hold (FirstOutsideCodePage)
    TooLong,           // more than 11 characters
};

LabelVerdict CheckLabel(std::string_view utf8);

// The first whole character of utf8 that code page 850 cannot hold, as UTF-8; empty when there
// is none (malformed UTF-8 is no such character).
std::string FirstOutsideCodePage(std::string_view utf8);

// The edit's check on every change of its text: true when the text may stay; false when the
// window refuses it and empties the edit.
bool IsLabelAccepted(std::string_view utf8);

// The label as the key gets it: the text without blanks at either end. A FAT label is padded
// with blanks, so trailing ones say nothing, and one that starts with a blank makes a root
// directory entry that disk checkers refuse; a label of blanks only is no label.
std::string VolumeLabel(std::string_view utf8);

// The code page 850 bytes of VolumeLabel(utf8), as the format request's label field takes them;
// empty for a label CheckLabel does not call valid.
std::string LabelBytes(std::string_view utf8);

}  // namespace bootutility::job
