/*
 * Builds a PreparedKey by parsing the modulus and exponent texts, then setting up its block power
 * once.
 */
#include "rsa/prepared_key.h"

// power_ reads modulus_ and exponent_, so it must stay declared after them in the class.
PreparedKey::PreparedKey(int keyBits, const char* modulusText, const char* exponentText,
                         const char* publicExponentText)
    : keyBits_(keyBits),
      modulus_(modulusText),
      exponent_(exponentText),
      power_(BlockPower::forKey(modulus_, exponent_, publicExponentText)) {}
