#include "rsa/block_power.h"

BlockPower::BlockPower(const BigNum& modulus, const BigNum& exponent, std::shared_ptr<const CrtKey> crt)
    : power_(modulus), exponent_(exponent), crt_(std::move(crt)) {}

BigNum BlockPower::operator()(const BigNum& block) const {
    if (crt_) {
        if (std::optional<BigNum> result = crt_->decrypt(block)) return *std::move(result);
    }
    return power_(block, exponent_);
}
