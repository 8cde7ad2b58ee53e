#pragma once
// Volume labels as the volume keeps them: 11 bytes of code page 850, upper case, padded with
// blanks. A label may hold blanks but no control character and none of " * + , . / : ; < = > ?
// [ \ ] |. Trailing blanks are padding, so a label of blanks alone is no label.
//
// More refusals keep a label from being lost, since disk checkers remove labels that break the
// FAT rules: a lower-case letter without an upper-case form in the code page (ß ÿ µ ƒ ª º); a
// blank as the first character; and Õ (0xE5) as the first character, which would mark the
// entry deleted (the 0x05 stand-in of file names counts as a control character in a label).
#include <string>
#include <string_view>

#include "machine/fatfs/FatResult.h"
#include "machine/fatfs/ShortName.h"

namespace machine::fat {

// The label's 11 bytes. Results: Ok; InvalidLabel for malformed UTF-8, a character outside
// code page 850 or one a label may not hold; LabelTooLong beyond 11 bytes. `none` tells that
// the label is empty.
FatResult encodeLabel(std::string_view utf8, DirName& out, bool& none);

// The label of 11 stored bytes in UTF-8, without the padding.
std::string decodeLabel(const uint8_t* raw);

}  // namespace machine::fat
