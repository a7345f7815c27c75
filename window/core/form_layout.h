// The controls of the window fmIP: kind, text and place, in tab order. Both
// windows create their controls from this table, in this order, so that the
// focus moves through them alike.
//
// The window's names (fmIP, txIP, cmSearch, lbCopyright, PostInfo, GetData,
// ...) follow the form-designer names of the Windows program this window
// stands in for, so that both faces and the texts about them use one set.
#pragma once

#include "fixed_texts.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace ostrel {

enum class ControlKind { OptionButton, Label, TextBox, Button, OutputBox, LinkLabel };

struct ControlPlace {
    const char *name;
    ControlKind kind;
    // The link line's text is completed with the host at run time.
    const char16_t *text;
    // In twips, as the form was drawn: 15 make one pixel at 96 dots per inch.
    int left, top, width, height;
};

inline constexpr int twipsPerPixel = 15;

// The client area, in twips.
inline constexpr int formWidth = 7800;
inline constexpr int formHeight = 5880;

// The form's face and size: "宋体" (SimSun), 10.8 points, character set 134 (GB2312).
inline constexpr const char16_t *formFontName = u"宋体";
inline constexpr double formFontPoints = 10.8;
inline constexpr int formFontCharset = 134;

inline constexpr std::array<ControlPlace, 10> fmIpControls{{
    {"txIP", ControlKind::TextBox, u"", 1440, 480, 4935, 315},
    {"cmSearch", ControlKind::Button, text::cmSearch, 6480, 480, 1215, 375},
    {"txOut", ControlKind::OutputBox, u"", 120, 840, 7575, 4215},
    {"cmLocalIP", ControlKind::Button, text::cmLocalIP, 600, 5040, 1455, 375},
    {"cmVersion", ControlKind::Button, text::cmVersion, 2280, 5040, 1455, 375},
    {"cmExtract", ControlKind::Button, text::cmExtract, 3960, 5040, 1455, 375},
    {"cmExit", ControlKind::Button, text::cmExit, 5640, 5040, 1455, 375},
    {"Label1", ControlKind::Label, text::Label1, 120, 480, 1215, 375},
    {"lbCopyright", ControlKind::LinkLabel, text::Copyright, 120, 5520, 7575, 375},
    {"Option1", ControlKind::OptionButton, text::Option1, 240, 120, 1575, 255},
}};

// The place of control `name` in fmIpControls.
constexpr std::size_t controlIndex(std::string_view name)
{
    for (std::size_t i = 0; i < fmIpControls.size(); ++i)
        if (name == fmIpControls[i].name)
            return i;
    return fmIpControls.size();
}

}  // namespace ostrel
