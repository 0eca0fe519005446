/*
 * Converts the integer setting texts with strToInt at each call, so a field holding no 32-bit
 * integer throws ConversionError; PlainSettings starts from the schema's start values.
 */
#include "data/operator_settings.h"

#include "data/intconv.h"
#include "data/settings_file.h"

std::int32_t OperatorSettings::intervalValue() const {
    return strToInt(interval());
}
std::int32_t OperatorSettings::skipPenaltyValue() const {
    return strToInt(skipPenalty());
}
std::int32_t OperatorSettings::portValue() const {
    return strToInt(port());
}
std::int32_t OperatorSettings::wordsUntilStopValue() const {
    return strToInt(wordsUntilStop());
}

PlainSettings::PlainSettings() {
    applyStartValues(*this);
}
