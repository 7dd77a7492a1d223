// The exposure timer on registers 50/52: the count for a time and resolution
// code, its mantissa/exponent form, and the head's exposure display.
#include <cmath>
#include <cstdint>

#include "core/registers.h"

namespace {

double Round_half_up(double v) { return std::floor(v + 0.5); }

// The even count of thousandths: 2 x (m / 2), plus 2 when the exact
// thousandths exceed it by 1 or more.
double Even_thousandths(double time, double m) {
  const double even = 2.0 * std::floor(m / 2.0);
  return time * 1000.0 - even >= 1.0 ? even + 2.0 : even;
}

bool Fine_time(double m) { return m < 100000.0 && std::fmod(m, 1000.0) != 0.0; }

struct Timer_limits {
  uint32_t mantissa, exponent;
  uint32_t pre_flag;  // written to register 52 before the mantissa
  bool fine_flag;     // 0x80 with the exponent when the scale is above 1
};

Timer_limits Limits_of(int32_t code) {
  Timer_limits l{255, 15, 0, false};
  if (code == 1) l.mantissa = 65535, l.exponent = 7;
  if (code == 3) l.exponent = 31;
  if (code == 4 || code == 5 || code == 7 || code == 8 || code == 9) l.pre_flag = 0x80, l.fine_flag = true;
  return l;
}

}  // namespace

double Convert_exposure_time(double time, int32_t code, double* scale) {
  double unused = 1.0;
  double& s = scale != nullptr ? *scale : unused;
  s = 1.0;
  const double r = Round_half_up(time);
  const double m = Round_half_up(time * 1000.0);
  switch (code) {
    case 1:
      s = 1000.0;
      return Even_thousandths(time, m);
    case 2:
    case 3:
      s = 10000.0;
      return m * 10.0;
    case 4:
    case 7:
      if (!Fine_time(m)) return r;
      s = 10000.0;
      return m * 10.0;
    case 5:
      if (!Fine_time(m)) return r;
      s = 10000.0;
      return Even_thousandths(time, m) * 10.0;
    case 8:
      return time;
    case 9:
      if (std::fmod(m, 1000.0) == 0.0) return r;
      s = 10000.0;
      return time * 10000.0;
    default:
      return r;
  }
}

bool Encode_mantissa_exponent(double count, uint32_t mantissa_limit, uint32_t exponent_limit, uint32_t* mantissa,
                              uint32_t* exponent) {
  // A count that is no number or negative cannot be programmed either.
  if (!(count >= 0.0) || exponent_limit > 31) return false;
  if (count > std::ldexp(static_cast<double>(mantissa_limit), static_cast<int>(exponent_limit))) return false;
  uint32_t n = 0;
  while (n < exponent_limit && std::ldexp(static_cast<double>(mantissa_limit), static_cast<int>(n)) < count) ++n;
  uint32_t m = static_cast<uint32_t>(std::trunc(std::ldexp(count, -static_cast<int>(n))));
  if (m == 0 && n > 0) m = 1;
  if (mantissa != nullptr) *mantissa = m;
  if (exponent != nullptr) *exponent = n;
  return true;
}

int32_t Write_exposure_timer(Head_mailbox_record* record, double time, int32_t code, Physical_port* port) {
  double scale = 1.0;
  const double count = Convert_exposure_time(time, code, &scale);
  const Timer_limits limits = Limits_of(code);
  uint32_t mantissa = 0, exponent = 0;
  // A count beyond the timer's range would program a wrong exposure: leave
  // the timer as it is and tell the caller.
  if (!Encode_mantissa_exponent(count, limits.mantissa, limits.exponent, &mantissa, &exponent)) return 0;
  const uint32_t fine = limits.fine_flag && scale > 1.0 ? 0x80u : 0u;
  Write_register(port, kRegExposureExponent, limits.pre_flag);
  Write_register(port, kRegExposureMantissa, mantissa);
  Write_register(port, kRegExposureExponent, fine | exponent);
  if (record != nullptr && record->available != 0) {
    Send_mailbox(mantissa, kMbxExposureMantissa, port);
    Send_mailbox(fine | exponent, kMbxExposureExponent, port);
    Send_exposure_display(port, count);
    Send_exposure_display(port, count);
  }
  return 1;
}

int32_t Send_exposure_display(Physical_port* port, double count) {
  uint32_t digits[3];
  uint32_t format[2];
  const auto digit = [&](double power) {
    return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(count / power)) % 10);
  };
  if (count == 10000.0) {
    digits[0] = 1, digits[1] = 0, digits[2] = 0;
    format[0] = 1, format[1] = 2;
  } else if (count >= 0.0 && count < 1000.0) {
    digits[0] = digit(100.0), digits[1] = digit(10.0), digits[2] = digit(1.0);
    format[0] = 0, format[1] = 0;
  } else if (count >= 1000.0 && count < 10000.0) {
    digits[0] = digit(1000.0), digits[1] = digit(100.0), digits[2] = digit(10.0);
    format[0] = 1, format[1] = 1;
  } else if (count > 10000.0 && count < 100000.0) {
    digits[0] = digit(1e4), digits[1] = digit(1e3), digits[2] = digit(1e2);
    format[0] = 1, format[1] = 2;
  } else if (count >= 100000.0 && count < 1000000.0) {
    // 100000 itself belongs to this range, else a display would stay stale.
    digits[0] = digit(1e5), digits[1] = digit(1e4), digits[2] = digit(1e3);
    format[0] = 1, format[1] = 0;
  } else {
    return 0;
  }
  Send_mailbox(digits[0], kMbxDisplayDigit1, port);
  Send_mailbox(digits[1], kMbxDisplayDigit2, port);
  Send_mailbox(digits[2], kMbxDisplayDigit3, port);
  Send_mailbox(format[0], kMbxDisplayFormat1, port);
  Send_mailbox(format[1], kMbxDisplayFormat2, port);
  return 1;
}
