#pragma once
// Fixed RSA key pairs for the dialog tests, as the key boxes show them: upper-case
// hexadecimal, four characters per 16-bit digit. Made once with GMP (primes of
// half the size with the top two bits set, e = 65537, d = e^-1 mod lcm(p-1, q-1)),
// so the tests need no slow key generation.

#include <string>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "app/dialog/tessarin_dlg.h"

struct TestKey {
    int bits;
    int radioId;  // the key-size radio of this size
    std::string publicExp;
    std::string privateExp;
    std::string modulus;
};

inline const TestKey& testKey512() {
    static const TestKey key{512, IdKeySize512, "00010001",
        "13052CABF67F4356161186994606D5FAF774380D7F0F7191C6D3A2663CAA25410778F5D8AFE3A6D8811152E2470C86F2"
        "50E217B18041173D979B723E13879FC1",
        "BD7120421B83E25417540FFB82E21EE22D1958ED7243909F0FEDAF26175BBC96FE503CBC442FD7660169D212049E4640"
        "652C13F550A7354B8B9C4B0E2AEABDB7"};
    return key;
}

inline const TestKey& testKey2048() {
    static const TestKey key{2048, IdKeySize2048, "00010001",
        "04893369A0899472B7A8A2DF6D814CE5E6CDF15C3D0FA159FDFE8CE336765415341C96374D4599A45A140C0748A4CD17"
        "7F736E5673E6DD26DA7AB89D46B053425BB9F7FFD5BB1A02A3604E099527559E1E9C8054EA2019A8380128BF57592A5C"
        "D764FB62309465E9B772D92FD49F079FACE90439C4592F54ED36D28AC4439975BD3298A00CCF3797A387DD4766F30863"
        "4252153BD7BBCD6F6E85B2665B3DCA4CDB261AFA9BE859E30CCEBBD58E42E8C8122B6AD365A15CEB9FF5F89D043F16C2"
        "80E9A2F4B70A1F6C38AB00BC7FD3E2F277301398B450FB7B50D94F42EE62D4F6E088DC031109F0270C4A84C30EF00057"
        "5001EAF6CB71467E119325E605457929",
        "A2EB22894CADEC36738424AC8729F599722E9A42EF6D1E108E9ED96E5F0F0AB0CE062028E54855F33D81D6C065F6841C"
        "52B852F290998AC36EAEF77CF4B858ABF56213E51E3FC0D423F499A8B6B4889340CFDE86D8640CC3E78026FADE7E22B3"
        "A497E9CF5B8ECCF2711134A92CA4772AA1E8C6AE3D35EC779CA1F70E8466912B979CF08AEBE5AB254F2AADF55499C7F1"
        "DB51493BDE3C4A1187ED465697D406AD78E5CE2089B97125A26D79AA445F7E7970E5F2EBB7386BD7C75F8755F7E0E459"
        "F270CBCC32B7D53318DF5D194BFC3A4044F93CB6F616CC3307CE3CB3BAC127686A4A789D8C8669B03B74EC57340939E4"
        "230F34C0A90520AAD1D10C832443DE4D"};
    return key;
}

// A key pair as made in this run: its texts in the four key boxes of a host,
// the radio of its size checked, and the dialog told that keys were made.
inline void useKeyPair(DialogHost& host, CTessarinDlg& dialog, const TestKey& key) {
    host.setText(IdEncModulus, key.modulus);
    host.setText(IdPublicExp, key.publicExp);
    host.setText(IdDecModulus, key.modulus);
    host.setText(IdPrivateExp, key.privateExp);
    host.checkRadio(key.radioId);
    dialog.m_keysMade = 1;
}
