#include "rsa/block_power.h"

#include <algorithm>
#include <optional>

namespace {

// An exponent longer than half the modulus is taken for a private one.
bool isPrivate(const BigNum& modulus, const BigNum& exponent) {
    return 2 * exponent.bitLength() > modulus.bitLength();
}

}  // namespace

BlockPower::BlockPower(const BigNum& modulus, const BigNum& exponent, std::shared_ptr<const CrtKey> crt)
    : exponent_(exponent), crt_(std::move(crt)) {
    if (crt_) return;
    power_.emplace(modulus);
    if (isPrivate(modulus, exponent))
        secret_.emplace(exponent, std::max(modulus.bitLength(), exponent.bitLength()));
}

BigNum BlockPower::operator()(const BigNum& block) const {
    if (!crt_) return secret_ ? power_->secret(block, *secret_) : (*power_)(block, exponent_);
    return throughPrimes(block);
}

// One record, returned itself (BigNum has no move: a copy would take the
// result's length, which is secret).
BigNum BlockPower::throughPrimes(const BigNum& block) const {
    BigNum result = crt_->resultRecord();
    if (!crt_->decryptInto(block, result)) result = crt_->decryptPlain(block);
    return result;
}

namespace {

// The public exponent's text as a number, or nothing for null or a text that
// is not hexadecimal.
std::optional<BigNum> publicExponentOf(const char* text) {
    if (text == nullptr) return std::nullopt;
    try {
        return BigNum(text);
    } catch (const aError& error) {
        if (error.kind == 1) throw;
        return std::nullopt;
    }
}

}  // namespace

BlockPower BlockPower::forKey(const BigNum& modulus, const BigNum& exponent, const char* publicExponentText) {
    if (!isPrivate(modulus, exponent)) return BlockPower(modulus, exponent);
    const std::optional<BigNum> e = publicExponentOf(publicExponentText);
    return BlockPower(modulus, exponent, CrtKey::recover(modulus, exponent, e ? &*e : nullptr));
}
