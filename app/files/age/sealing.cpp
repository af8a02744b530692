/*
 * Runs a whole seal or open over callback-backed sources and sinks. It turns the input, output and
 * format exceptions into a SealedOutcome.
 */
#include "app/files/age/sealing.h"

#include "app/files/age/stream.h"

namespace age {

SealedOutcome sealStream(const std::vector<SshRsaRecipient>& recipients, bool armored,
                         const FunctionSource::Read& read, const FunctionSink::Write& write) {
    try {
        FunctionSource source(read);
        FunctionSink sink(write);
        AgeWriter writer(recipients, sink, armored);
        WipedBytes buffer(ChunkBytes);  // plaintext
        while (const std::size_t got = source.read(buffer.bytes())) writer.write(buffer.bytes().first(got));
        writer.finish();
        return {};
    } catch (const InputFailed&) {
        return {SealedOutcome::Input, {}};
    } catch (const OutputFailed&) {
        return {SealedOutcome::Output, {}};
    }
}

SealedOutcome openStream(const SshRsaIdentity& identity, BufferedSource& in, const FunctionSink::Write& write) {
    try {
        FunctionSink sink(write);
        AgeReader reader(identity, in);
        while (!reader.finished()) sink.write(reader.next());
        return {};
    } catch (const InputFailed&) {
        return {SealedOutcome::Input, {}};
    } catch (const OutputFailed&) {
        return {SealedOutcome::Output, {}};
    } catch (const Failure& failure) {
        // Only opening turns a Failure into an outcome; a Failure while sealing propagates to the
        // caller.
        return {SealedOutcome::Format, failure.what(), failure.reason(), failure.chunk()};
    }
}

}  // namespace age
