// PMT, IPMT, PPMT, FV, PV, NPER, RATE, EFFECT and NOMINAL: the annuity
// identities with their zero-rate forms, and RATE's Newton iteration.
#include "engine_formula/functions/financial/annuity.h"

#include <algorithm>
#include <cmath>

#include "functions.h"

namespace engine_formula::functions::financial {

double pmt(double rate, double nper, double pv, double fv, bool begin) noexcept {
  if (rate == 0) return -(pv + fv) / nper;
  const double g = std::pow(1 + rate, nper);
  const double b = begin ? 1 : 0;
  return -(pv * g + fv) * rate / ((g - 1) * (b * rate + 1));
}

double fv(double rate, double nper, double pmt, double pv, bool begin) noexcept {
  if (rate == 0) return -(pmt * nper + pv);
  const double g = std::pow(1 + rate, nper);
  const double b = begin ? 1 : 0;
  return -((g - 1) * (pmt * (b * rate + 1)) / rate + pv * g);
}

double pv(double rate, double nper, double pmt, double fv, bool begin) noexcept {
  if (rate == 0) return -(fv + nper * pmt);
  const double g = std::pow(1 + rate, nper);
  const double b = begin ? 1 : 0;
  return -(fv + (g - 1) * (pmt * (b * rate + 1)) / rate) / g;
}

std::expected<double, ErrorKind> nper(double rate, double pmt, double pv, double fv,
                                      bool begin) noexcept {
  if (rate == 0) {
    if (pmt == 0) return std::unexpected(ErrorKind::Num);
    return -(pv + fv) / pmt;
  }
  if (rate <= -1) return std::unexpected(ErrorKind::Num);
  const double b = begin ? 1 : 0;
  const double h0 = pmt * (b * rate + 1);
  const double h = (h0 - fv * rate) / (pv * rate + h0);
  if (h <= 0) return std::unexpected(ErrorKind::Num);
  return std::log(h) / std::log(1 + rate);
}

std::expected<double, ErrorKind> rate(double nper, double pmt, double pv, double fv, bool begin,
                                      double guess) noexcept {
  if (nper <= 0) return std::unexpected(ErrorKind::Num);
  const double b = begin ? 1 : 0;
  const double z = nper * pmt + pv + fv;
  // Near zero the closed form cancels to noise; its limit is z.
  const auto f = [&](double r) {
    if (std::fabs(r) < 1e-10) return z;
    const double g = std::pow(1 + r, nper);
    return (g - 1) * ((b * r + 1) * pmt) / r + pv * g + fv;
  };
  double r = guess;
  for (int step = 0; step < 200; ++step) {
    const double y = f(r);
    const double delta = std::max(std::fabs(r) * 1e-7, 1e-7);
    const double d = (f(r + delta) - f(r - delta)) / (2 * delta);
    if (!std::isfinite(y) || d == 0 || !std::isfinite(d)) return std::unexpected(ErrorKind::Num);
    double next = r - y / d;
    // A rate at or below -1 has no meaning: go halfway towards -1 instead.
    const bool towards_minus_one = next <= -1;
    if (towards_minus_one) next = (r - 1) * 0.5;
    if (std::fabs(next - r) < 1e-13) {
      // Halving steps shrink by themselves as r nears -1: small steps there
      // mean the equation has no root, not that one was found.
      if (!std::isfinite(next) || towards_minus_one) return std::unexpected(ErrorKind::Num);
      return next;
    }
    r = next;
  }
  return std::unexpected(ErrorKind::Num);
}

std::expected<std::pair<double, double>, ErrorKind> interest_split(double rate, double per,
                                                                   double nper, double pv,
                                                                   double fv,
                                                                   bool begin) noexcept {
  // A period past nper but before nper + 1 is computed as any other (the
  // stored workbooks show IPMT(0.1,3.9,3,8000) = -30.515).
  if (per < 1 || !(per < nper + 1)) return std::unexpected(ErrorKind::Num);
  const double payment = financial::pmt(rate, nper, pv, fv, begin);
  double h = 0;
  if (per == 1) {
    if (begin) return std::pair{0.0, payment};
    h = -pv;
  } else if (begin) {
    double v = 0;
    if (rate != 0) {
      const double m = std::pow(1 + rate, per - 2);
      v = (m - 1) * ((1 + rate) * payment) / rate + pv * m;
    } else {
      v = pv + (per - 2) * payment;
    }
    h = -v - payment;
  } else if (rate != 0) {
    const double m = std::pow(1 + rate, per - 1);
    h = -((m - 1) * payment / rate + pv * m);
  } else {
    h = -(pv + (per - 1) * payment);
  }
  return std::pair{rate * h, payment};
}

std::expected<double, ErrorKind> effect(double nominal_rate, double npery) noexcept {
  const double n = std::trunc(npery);
  if (nominal_rate <= 0 || n < 1) return std::unexpected(ErrorKind::Num);
  return std::pow(1 + nominal_rate / n, n) - 1;
}

std::expected<double, ErrorKind> nominal(double effect_rate, double npery) noexcept {
  const double n = std::trunc(npery);
  if (effect_rate <= 0 || n < 1) return std::unexpected(ErrorKind::Num);
  return (std::pow(1 + effect_rate, 1 / n) - 1) * n;
}

namespace {

// A rate below -100 % turns the growth factor 1 + rate negative: no
// payment, present value or interest part is defined for it.
bool below_total_loss(double rate) noexcept { return rate < -1; }

}  // namespace

// PMT(rate, nper, pv, [fv], [type])
Value pmt(Args args, const CallContext& ctx) {
  const auto a = read_numbers<5>(args, ctx, {0, 0, 0, 0, 0});
  if (!a) return Value::from_error(a.error());
  const auto& [r, n, p, f, type] = *a;
  // At or below -100 % no payment is defined, -1 itself included.
  if (r <= -1) return Value::from_error(ErrorKind::Num);
  return functions::number_result(pmt(r, n, p, f, type != 0));
}

namespace {

// The interest part and the payment of IPMT(rate, per, nper, pv, [fv], [type]).
std::expected<std::pair<double, double>, ErrorKind> read_split(Args args, const CallContext& ctx) {
  const auto a = read_numbers<6>(args, ctx, {0, 0, 0, 0, 0, 0});
  if (!a) return std::unexpected(a.error());
  const auto& [r, per, n, p, f, type] = *a;
  if (below_total_loss(r)) return std::unexpected(ErrorKind::Num);
  return interest_split(r, per, n, p, f, type != 0);
}

}  // namespace

// IPMT(rate, per, nper, pv, [fv], [type])
Value ipmt(Args args, const CallContext& ctx) {
  const auto s = read_split(args, ctx);
  if (!s) return Value::from_error(s.error());
  return functions::number_result(s->first);
}

// PPMT(rate, per, nper, pv, [fv], [type])
Value ppmt(Args args, const CallContext& ctx) {
  const auto s = read_split(args, ctx);
  if (!s) return Value::from_error(s.error());
  return functions::number_result(s->second - s->first);
}

// FV(rate, nper, pmt, [pv], [type])
Value fv(Args args, const CallContext& ctx) {
  const auto a = read_numbers<5>(args, ctx, {0, 0, 0, 0, 0});
  if (!a) return Value::from_error(a.error());
  const auto& [r, n, payment, p, type] = *a;
  // A rate of -1 divides by nothing, as in NPV.
  if (r == -1) return Value::from_error(ErrorKind::Div0);
  return functions::number_result(fv(r, n, payment, p, type != 0));
}

// PV(rate, nper, pmt, [fv], [type])
Value pv(Args args, const CallContext& ctx) {
  const auto a = read_numbers<5>(args, ctx, {0, 0, 0, 0, 0});
  if (!a) return Value::from_error(a.error());
  const auto& [r, n, payment, f, type] = *a;
  // A rate below -1 still discounts by the (signed) closed form: the stored
  // workbooks show PV(-3,5,100) = 34.375.
  return functions::number_result(pv(r, n, payment, f, type != 0));
}

// NPER(rate, pmt, pv, [fv], [type])
Value nper(Args args, const CallContext& ctx) {
  const auto a = read_numbers<5>(args, ctx, {0, 0, 0, 0, 0});
  if (!a) return Value::from_error(a.error());
  const auto& [r, payment, p, f, type] = *a;
  return result(nper(r, payment, p, f, type != 0));
}

// RATE(nper, pmt, pv, [fv], [type], [guess])
Value rate(Args args, const CallContext& ctx) {
  const auto a = read_numbers<6>(args, ctx, {0, 0, 0, 0, 0, 0.1});
  if (!a) return Value::from_error(a.error());
  const auto& [n, payment, p, f, type, guess] = *a;
  return result(rate(n, payment, p, f, type != 0, guess));
}

// EFFECT(nominal_rate, npery)
Value effect(Args args, const CallContext& ctx) {
  const auto r = functions::strict_number(args, 0, ctx);
  if (!r) return Value::from_error(r.error());
  const auto n = functions::strict_number(args, 1, ctx);
  if (!n) return Value::from_error(n.error());
  return result(effect(*r, *n));
}

// NOMINAL(effect_rate, npery)
Value nominal(Args args, const CallContext& ctx) {
  const auto r = functions::strict_number(args, 0, ctx);
  if (!r) return Value::from_error(r.error());
  const auto n = functions::strict_number(args, 1, ctx);
  if (!n) return Value::from_error(n.error());
  return result(nominal(*r, *n));
}

}  // namespace engine_formula::functions::financial
