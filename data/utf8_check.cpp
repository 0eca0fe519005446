/*
 * Checks bytes against the UTF-8 rules to spot a data file saved as UTF-8, and words the
 * operator's hint for converting it. The scan fails at the first invalid sequence and passes only
 * after at least one multibyte character, so pure ASCII gives false.
 */
#include "data/utf8_check.h"

namespace utf8_check {

bool looksLikeUtf8(std::string_view bytes) {
    bool beyondAscii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length; overlong forms and surrogates are not UTF-8.
        std::size_t length = 0;
        // Only the first continuation byte has a narrowed range: after E0 at least A0 and after F0
        // at least 90 rule out overlong forms, after ED at most 9F rules out surrogates, after F4
        // at most 8F keeps within U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // A sequence cut off by the end of the bytes fails the check.
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        beyondAscii = true;
        i += length;
    }
    return beyondAscii;
}

std::string conversionHint(const std::string& file) {
    return file + " looks like UTF-8, but it is read as Windows-1251; convert it with: iconv -f " +
           "UTF-8 -t CP1251 '" + file + "' > converted.txt && mv converted.txt '" + file + "'";
}

}  // namespace utf8_check
