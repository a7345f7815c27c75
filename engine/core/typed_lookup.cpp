// The typed lookups: the C lookups' search in a snapshot, into buffers of
// their own, the answer said by status and slot.
#include "loose_address.h"
#include "slot_lookup.h"
#include "tarnwell_engine.h"
#include "typed_text.h"
#include "wide_text.h"

namespace tarnwell {
namespace {

template <class Text>
LookupResult<Text> lookup(const IpAddress &address)
{
    // Empty until a lookup writes them (each text it writes ends in a 0);
    // not cleared whole, which would cost the lookup a kilobyte of writes.
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY];
    tw_wchar_t local[TARNWELL_TEXT_CAPACITY];
    country[0] = local[0] = 0;
    AddressRecordW record = {country, local};
    SlotAnswer answer;
    {
        EngineState &state = engine();
        const PublishedSnapshot::Reader slots(state.snapshot);
        answer = LookupIn(state, *slots, address, &record);
    }
    if (answer.status == LookupStatus::kFound && !NamesAPlace(country))
        answer.status = LookupStatus::kNotFound;
    return {answer.status, answer.database, TypedText<Text>(country), TypedText<Text>(local)};
}

}  // namespace

LookupResult<std::string> LookupUtf8(const IpAddress &address)
{
    return lookup<std::string>(address);
}

LookupResult<std::u16string> LookupUtf16(const IpAddress &address)
{
    return lookup<std::u16string>(address);
}

LookupResult<std::u16string> LookupTextUtf16(const tw_wchar_t *text)
{
    return lookup<std::u16string>(ReadLooseAddressW(text ? text : TW_TEXT("")));
}

}  // namespace tarnwell
