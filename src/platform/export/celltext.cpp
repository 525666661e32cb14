/*
 * Spells numbers, dates and times with a decimal comma and the day first, appending to the
 * caller's string. The functions that return bool finish their checks before they append, so after
 * a false the caller can try another spelling on the same string. Doubles are first turned into
 * plain decimal text and then take the same path as decimals.
 */
#include "platform/export/celltext.h"

#include <QByteArray>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace velorin::exporting::celltext {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `v` must be within 0 to 99, or the characters are not digits.
void appendTwo(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

}  // namespace

bool appendDecimal(std::string& out, QByteArrayView text, int scale) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const qsizetype intStart = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  const QByteArrayView intPart = text.sliced(intStart, i - intStart);
  QByteArrayView fracPart;
  if (i < text.size() && text[i] == '.') {
    const qsizetype fracStart = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    fracPart = text.sliced(fracStart, i - fracStart);
  }
  if (i != text.size() || (intPart.isEmpty() && fracPart.isEmpty())) return false;

  const qsizetype places = scale < 0 ? fracPart.size() : scale;
  // The digits kept, integer part first, then rounded on the first digit dropped.
  std::string digits;
  digits.reserve(static_cast<size_t>(intPart.size() + places + 1));
  if (intPart.isEmpty()) digits += '0';
  else digits.append(intPart.data(), static_cast<size_t>(intPart.size()));
  size_t intDigits = digits.size();
  // Missing places are filled with zeros: "1.5" with scale 3 keeps the digits 1500, with intDigits
  // at 1.
  for (qsizetype k = 0; k < places; ++k) digits += k < fracPart.size() ? fracPart[k] : '0';
  // Only the first dropped digit decides: "2.345" with scale 2 keeps 234, sees the 5 and becomes
  // 2,35. The sign plays no part, hence half away from zero.
  if (places < fracPart.size() && fracPart[places] >= '5') {
    // The carry runs leftwards over the nines, across the place of the comma too.
    size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k > 0) {
      ++digits[k - 1];
    } else {
      digits.insert(digits.begin(), '1');  // 99,5 rounds to 100
      ++intDigits;
    }
  }
  // Tested after rounding, so "-0.004" with scale 2 gives 0,00 without a minus.
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  if (negative && !zero) out += '-';
  out.append(digits, 0, intDigits);
  if (places > 0) {
    out += ',';
    out.append(digits, intDigits, std::string::npos);
  }
  return true;
}

bool appendDouble(std::string& out, double value, int scale) {
  if (!std::isfinite(value)) return false;
  // The 'f' format has no exponent, which appendDecimal would refuse. The places are settled here,
  // so -1 keeps them as they are.
  const QByteArray text = QByteArray::number(value, 'f', scale < 0 ? QLocale::FloatingPointShortest : scale);
  return appendDecimal(out, text, -1);
}

void appendInteger(std::string& out, qint64 value) {
  // The longest qint64 takes 20 characters with its sign, so to_chars cannot run out of room.
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, static_cast<size_t>(end - buf));
}

bool appendDate(std::string& out, QDate date) {
  if (!date.isValid()) return false;
  int y = 0, m = 0, d = 0;
  date.getDate(&y, &m, &d);
  appendTwo(out, d);
  out += '/';
  appendTwo(out, m);
  out += '/';
  // Two pairs hold exactly four digits: 987 becomes 0987. Other years are written in full.
  if (y >= 0 && y <= 9999) {
    appendTwo(out, y / 100);
    appendTwo(out, y % 100);
  } else {
    appendInteger(out, y);
  }
  return true;
}

// Needs a valid time: an invalid QTime gives -1 for each part, which appendTwo cannot spell.
void appendTime(std::string& out, QTime time) {
  appendTwo(out, time.hour());
  out += ':';
  appendTwo(out, time.minute());
  out += ':';
  appendTwo(out, time.second());
}

}  // namespace velorin::exporting::celltext
