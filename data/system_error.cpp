#include "data/system_error.h"

#include <langinfo.h>

#include <cstring>

#include "data/encoding.h"

std::string systemErrorText(int errorCode) {
    // The text comes in the locale's language and encoding (UTF-8 under ru_RU.UTF-8).
    std::string message = encoding::toCp1251Lossy(std::strerror(errorCode), nl_langinfo(CODESET));
    while (!message.empty() && (message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}
