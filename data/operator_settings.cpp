#include "data/operator_settings.h"

#include "data/intconv.h"
#include "data/settings_file.h"

std::int32_t OperatorSettings::intervalValue() const {
    return StrToInt(interval());
}
std::int32_t OperatorSettings::skipPenaltyValue() const {
    return StrToInt(skipPenalty());
}
std::int32_t OperatorSettings::portValue() const {
    return StrToInt(port());
}
std::int32_t OperatorSettings::wordsUntilStopValue() const {
    return StrToInt(wordsUntilStop());
}

PlainSettings::PlainSettings() {
    applyStartValues(*this);
}
