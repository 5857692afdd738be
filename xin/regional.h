#pragma once

// The user's regional date, time and money settings in this system's own
// picture letters. The settings come from the process's locale, read once
// per process ("sTimeFormat", "sShortDate", "sCurrency" of the locale's
// international values).

// The time picture in the shared text buffer (valid until its next use),
// "t" turned into "AM" and a lone "h" into "hh"; null when not available.
char* XinRegionalTimeFormatGet();
// The short-date picture in the shared text buffer, in upper case with the
// month and weekday runs renamed; null when not available.
char* XinRegionalShortDateGet();
// The currency symbol, at most four characters; "$" when not available.
const char* XinRegionalCurrencyGet();
// Rewrites the runs of letter in text in place: runs of 1 or 2 become two
// letters, a run of 3 name_letter and two lower-case ones, longer runs
// name_letter and one lower-case one. The result is cut to 3199 characters.
void XinPictureRunConvert(char* text, char letter, char name_letter);

// Hooks the currency symbol into the core's services.
void XinRegionalInstall();

namespace xin_test {
// Replaces the international values for the rest of the process (null: the
// value is missing) and forgets what was read.
void RegionalValuesSet(const char* time_format, const char* short_date, const char* currency);
// Forgets what was read: the next call reads the locale again.
void RegionalValuesForget();
} // namespace xin_test
