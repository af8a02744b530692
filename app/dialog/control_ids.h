#pragma once
// Control ids of the main dialog and the about box, the numbers they carry in
// the original dialog resources (templates 102 and 100), kept so that the
// tests and the window speak of the same controls.

enum ControlId : int {
    IdOk = 1,
    IdCancel = 2,
    IdLog = 1000,
    IdDecryptedFile = 1001,
    IdMakeKeys = 1003,
    IdEncModulus = 1004,
    IdPublicExp = 1005,
    IdDecModulus = 1006,
    IdPrivateExp = 1007,
    IdRoundTripTest = 1008,
    IdPlainFile = 1009,
    IdCipherFile = 1010,
    IdEncKeyFile = 1011,
    IdDecKeyFile = 1012,
    IdLoadEncryptionKey = 1013,
    IdLoadDecryptionKey = 1014,
    IdKeySize512 = 1015,
    IdKeySize1024 = 1016,
    IdKeySize1536 = 1017,
    IdEncryptFile = 1018,
    IdDecryptFile = 1019,
    IdKeySize2048 = 1020,
    IdEncryptFileQuiet = 1021,
    IdDecryptFileQuiet = 1022,
    IdEncryptAttached = 1023,
    IdDecryptAttached = 1024,
    IdAttachEntry = 1132,
    IdAttachList = 1133,
    IdBrowseAttached = 1134,
    IdAddAttached = 1135,
    IdDeleteAttached = 1136,
};

// The five file-name boxes.
constexpr int FileNameBoxes[] = {IdPlainFile, IdCipherFile, IdDecryptedFile, IdEncKeyFile, IdDecKeyFile};
