#pragma once

#include <string_view>

// The chat's command words and fixed texts, in Windows-1251.
namespace commands {

inline constexpr std::string_view kStart = "!\xF1\xF2\xE0\xF0\xF2";             // !старт
inline constexpr std::string_view kStop = "!\xF1\xF2\xEE\xEF";                  // !стоп
inline constexpr std::string_view kSkip = "!\xF1\xEB\xE5\xE4";                  // !след
inline constexpr std::string_view kStandings = "!\xF1\xF2\xE0\xF2";             // !стат
inline constexpr std::string_view kHide = "!\xF1\xEA\xF0\xFB\xF2\xFC";          // !скрыть
inline constexpr std::string_view kShow = "!\xEF\xEE\xEA\xE0\xE7\xE0\xF2\xFC";  // !показать
inline constexpr std::string_view kCredits = "!\xE0\xE2\xF2\xEE\xF0\xFB";       // !авторы

inline constexpr std::string_view kTotal = " \xE2\xF1\xE5\xE3\xEE ";  // " всего "

// Игра "Буквомес" v2.3. Разработчики ZUR и Mirtel. Автор идеи tovrik48
inline constexpr std::string_view kCreditsLine =
    "\xC8\xE3\xF0\xE0 \"\xC1\xF3\xEA\xE2\xEE\xEC\xE5\xF1\" v2.3. "
    "\xD0\xE0\xE7\xF0\xE0\xE1\xEE\xF2\xF7\xE8\xEA\xE8 ZUR \xE8 Mirtel. "
    "\xC0\xE2\xF2\xEE\xF0 \xE8\xE4\xE5\xE8 tovrik48";

}  // namespace commands
