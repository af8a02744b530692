#pragma once
// The quiet decryption handler of the dialog, OnDecryptFileQuiet, on the
// fixture's ciphertext file in a temporary folder, through an in-memory host.

#include <memory>

#include "bench/block_fixture.h"
#include "bench/comparison.h"

// A row timing the handler, with decryptBlocks on the same ciphertext as its
// part: the engine's share of the handler's time is printed.
ComparisonRow decryptFileRow(std::shared_ptr<const BlockFixture> fixture);
