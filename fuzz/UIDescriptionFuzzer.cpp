// The UI description (resource #23, id 160) as the program reads it: the parser loads the
// resource, and every element the windows look up is read with the typed getters, the skin
// properties and the font description. A document the parser takes is queried exactly as the
// program queries the real one.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/FuzzCheck.h"
#include "os/Resources.h"
#include "skinlib/GUIProperties.h"
#include "toollib/UTFontDescription.h"
#include "toollib/UTXMLParser.h"

namespace {

constexpr size_t kMaxDocument = 1 << 16;
// The resource the parser loads: the input, up to its first NUL as the program's resource is.
uint8_t document[kMaxDocument + 1];

void registerDocument() {
    static const os::ResourceEntry entry{"#23", 160, 0, document, sizeof document};
    os::registerResources({&entry, 1});
}

// Every id the real UI description gives an element (dialogs, then their controls).
constexpr int kIds[] = {104, 102, 1,    2,    7000, 1000, 1001, 1002, 1003, 1004, 1005, 1006,
                        1007, 1008, 1009, 1010, 1011, 1012, 1015, 1016, 1017, 1018, 1019, 1020};
constexpr int kDialogs[] = {104, 102, 7000};
constexpr const char* kStrings[] = {"AlignFlags", "AllowedProd", "AllowedVen", "AnchorFlags",
                                    "DefaultLabel", "Font"};
constexpr const char* kNumbers[] = {"TxtID", "ImageID", "PosType", "RefCtrlID", "Opacity", "FType",
                                    "X", "Y", "Width", "Height", "BotmDiff", "RightDiff"};
constexpr const char* kColours[] = {"RGBBack", "RGBBackRight", "RGBShade", "RGBTxt", "RGBTxtShade"};

void readElement(const toollib::CUTXMLPropertiesReader& reader) {
    for (const char* key : kStrings) {
        std::string text = "untouched";
        if (reader.GetString(key, text) == 0) {
            zdfuzz::require(text == "untouched", "a key not found leaves the output");
        } else if (std::strcmp(key, "Font") == 0) {
            toollib::CUTFontDescription font;
            font.Parse(text);
            toollib::UTLogFont copy;
            font.CopyTo(copy);
            zdfuzz::require(std::memchr(copy.faceName, 0, sizeof copy.faceName) != nullptr,
                            "a face name ends within its field");
        }
    }
    for (const char* key : kNumbers) {
        int i = 0;
        long l = 0;
        int b = 0;
        reader.GetInt(key, i);
        reader.GetLong(key, l);
        reader.GetBool(key, b);
    }
    for (const char* key : kColours) {
        uint32_t colour = 0;
        reader.GetRGB(key, colour);
    }
    skinlib::CGUIProperties properties;
    properties.LoadProperties(reader);
    properties.ApplyLayout();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (registerDocument(), true);
    (void)registered;
    if (size > kMaxDocument) return 0;
    std::memcpy(document, data, size);
    document[size] = 0;

    toollib::CUTXMLParser parser;
    parser.Init();
    if (!parser.ResLoad(23, 160)) return 0;
    const toollib::CUTXMLPropertiesReader general = parser.FindByName("General");
    readElement(general);
    for (const int id : kIds) {
        const toollib::CUTXMLPropertiesReader element = parser.FindByID(id);
        readElement(element);
    }
    for (const int dialog : kDialogs) {
        const toollib::CUTXMLPropertiesReader element = parser.FindByID(dialog);
        for (const int child : kIds) readElement(parser.FindByID(child, &element));
    }
    parser.Unload();
    return 0;
}
