#include "data/operator_settings.h"

#include "data/intconv.h"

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

bool PlainSettings::adminsOnly(AdminFlag flag) const {
    return const_cast<PlainSettings*>(this)->flagRef(flag);
}

void PlainSettings::setAdminsOnly(AdminFlag flag, bool value) {
    flagRef(flag) = value;
}

bool& PlainSettings::flagRef(AdminFlag flag) {
    switch (flag) {
        case AdminFlag::Start:
            return startAdmins;
        case AdminFlag::Stop:
            return stopAdmins;
        case AdminFlag::Stat:
            return statAdmins;
        case AdminFlag::Sled:
            break;
    }
    return sledAdmins;
}
