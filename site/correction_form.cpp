#include "correction_form.h"

#include "corrections_csv.h"
#include "network.h"
#include "text_fields.h"
#include "typed_address.h"

namespace site {

namespace {

void CheckText(std::string_view text, std::size_t limit, bool multiLine, std::string_view name,
               std::vector<std::string> &problems)
{
    if (!IsCleanUtf8(text, multiLine))
        problems.push_back(std::string(name) + "含有无法接受的字符");
    else if (CharacterCount(text) > limit)
        problems.push_back(std::string(name) + "过长 (最多" + std::to_string(limit) + "个字符)");
}

}  // namespace

CorrectionCheck CheckCorrection(const CorrectionFormValues &values)
{
    CorrectionCheck check;
    std::vector<std::string> &problems = check.problems;
    Correction correction;

    // Read as typed or pasted: blanks around, full-width characters.
    const std::string start = tarnwell::FoldTypedAddressUtf8(values.start).value_or(std::string(Trim(values.start)));
    const std::string end = tarnwell::FoldTypedAddressUtf8(values.end).value_or(std::string(Trim(values.end)));
    const std::optional<tarnwell::Network> network = tarnwell::ReadNetwork(start, tarnwell::kSiteForms);
    if (!network) {
        problems.push_back("IP地址或网段不正确");
    } else {
        correction.first = network->first;
        correction.last = tarnwell::LastAddress(*network);
        if (!end.empty()) {
            const std::optional<tarnwell::IpAddress> last = tarnwell::ReadAddress(end, tarnwell::kSiteForms);
            if (start.find('/') != std::string::npos)
                problems.push_back("给出网段时不需要结束IP");
            else if (!last)
                problems.push_back("结束IP不正确");
            else if (last->family != correction.first.family)
                problems.push_back("起始IP和结束IP不是同一类地址");
            else if (*last < correction.first)
                problems.push_back("结束IP小于起始IP");
            else
                correction.last = *last;
        }
    }

    const std::string_view country = Trim(values.country);
    const std::string_view local = Trim(values.local);
    const std::string note = LfLineBreaks(Trim(values.note));
    if (country.empty())
        problems.push_back("请填写地区");
    CheckText(country, kCorrectionTextCharacters, false, "地区", problems);
    CheckText(local, kCorrectionTextCharacters, false, "网络或详细位置", problems);
    // The two texts go into the exported CSV, which people open in a
    // spreadsheet; the note does not.
    for (const auto &[text, name] : {std::pair{country, "地区"}, std::pair{local, "网络或详细位置"}})
        if (StartsAsFormula(text))
            problems.push_back(std::string(name) + "不能以 = + - @ 开头 (电子表格会把它当作公式)");
    CheckText(note, kCorrectionNoteCharacters, true, "说明", problems);

    if (problems.empty()) {
        correction.country = country;
        correction.local = local;
        correction.note = note;
        check.correction = correction;
    }
    return check;
}

}  // namespace site
