#include "rsa/block_power.h"

#include <optional>

BlockPower::BlockPower(const BigNum& modulus, const BigNum& exponent, std::shared_ptr<const CrtKey> crt)
    : exponent_(exponent), crt_(std::move(crt)) {
    if (!crt_) power_.emplace(modulus);
}

BigNum BlockPower::operator()(const BigNum& block) const {
    if (!crt_) return (*power_)(block, exponent_);
    if (std::optional<BigNum> result = crt_->decrypt(block)) return *std::move(result);
    return crt_->modulusPower()(block, exponent_);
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
    if (2 * exponent.bitLength() <= modulus.bitLength()) return BlockPower(modulus, exponent);
    const std::optional<BigNum> e = publicExponentOf(publicExponentText);
    return BlockPower(modulus, exponent, CrtKey::recover(modulus, exponent, e ? &*e : nullptr));
}
