#pragma once
// The dialog's side of the block operations: which public exponent goes with
// the decryption key, and hooks that report to the host.

#include <cstdint>
#include <string>

#include "rsa/block_output.h"
#include "rsa/engine.h"

class DialogHost;

// The public exponent box's text when the encryption modulus box shows this
// modulus too (the two boxes then hold one key pair), else empty.
std::string publicExponentFor(const DialogHost& host, const std::string& modulus);

// Hooks that report a call's blocks to the host as bytes of an input of
// `total` bytes (the call's input starting `before` bytes into it, inBytes
// to a block), and ask the host whether to stop.
BlockOptions hostHooks(DialogHost& host, std::int64_t before, std::int64_t total, int inBytes);

// Hooks for a streamed job (app/files/block_stream.h), whose progress comes
// in bytes of the input already.
BlockOptions hostByteHooks(DialogHost& host);
