#pragma once
// The quiet decryption handler of the dialog, OnDecryptFileQuiet, on the
// fixture's ciphertext file in a temporary folder, through an in-memory host.

#include <memory>
#include <string>

#include "bench/block_fixture.h"
#include "bench/comparison.h"

// A row timing the handler; `engineWork` names the row that times decryptBlocks
// on the same ciphertext, whose share of the handler's time is printed.
ComparisonRow decryptFileRow(std::shared_ptr<const BlockFixture> fixture, const std::string& engineWork);
