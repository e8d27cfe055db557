/*
 * Checks a detached OpenPGP signature over data in memory with the RNP library. trustedKey
 * supplies the public key's bytes, and verify loads them into a fresh key store, so no key from
 * the user's own keyrings takes part. One valid signature is enough, provided the operation as a
 * whole also succeeded; otherwise the first failure found becomes the message. The library's
 * handles are held in unique_ptrs, so each early return frees them.
 */
#include "engine/update/signaturecheck.h"

#include <QFile>
#include <QtGlobal>

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <memory>

namespace {
struct FfiDeleter {
    void operator()(rnp_ffi_st *ffi) const { rnp_ffi_destroy(ffi); }
};
struct InputDeleter {
    void operator()(rnp_input_st *input) const { rnp_input_destroy(input); }
};
struct VerifyDeleter {
    void operator()(rnp_op_verify_st *op) const { rnp_op_verify_destroy(op); }
};
using Ffi = std::unique_ptr<rnp_ffi_st, FfiDeleter>;
using Input = std::unique_ptr<rnp_input_st, InputDeleter>;
using Verify = std::unique_ptr<rnp_op_verify_st, VerifyDeleter>;

// A null result means the library would not take the bytes; verify tests for it before using the
// input.
Input inputFrom(const QByteArray &bytes)
{
    rnp_input_t input = nullptr;
    // No copy: the bytes outlive the input.
    if (rnp_input_from_memory(&input, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), false)
        != RNP_SUCCESS)
        return nullptr;
    return Input(input);
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString statusText(rnp_result_t status)
{
    switch (status) {
    case RNP_ERROR_KEY_NOT_FOUND:
        return QStringLiteral("the signature is not made by the trusted key");
    case RNP_ERROR_SIGNATURE_INVALID:
        return QStringLiteral("the signature does not match the signed file");
    case RNP_ERROR_SIGNATURE_EXPIRED:
        return QStringLiteral("the signature has expired");
    default:
        return QStringLiteral("the signature cannot be checked (%1)").arg(QString::fromUtf8(rnp_result_to_string(status)));
    }
}
} // namespace

// Resources of a static library are kept only when something names them.
static void initKeyResource()
{
    // Q_INIT_RESOURCE may not be used inside a namespace, so this function stands outside the
    // anonymous one.
    Q_INIT_RESOURCE(engine);
}

QByteArray SignatureCheck::trustedKey(QString *error)
{
    initKeyResource();
    // A non-empty variable replaces the built-in key altogether; the two are not combined. An
    // unreadable file there is an error, with no return to the built-in key.
    const QString override = qEnvironmentVariable("QUILLOW_ENGINE_KEY");
    QFile file(override.isEmpty() ? QStringLiteral(":/engine/yt-dlp-release-key.asc") : override);
    // A key is a few kilobytes; anything far larger is no key file.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
        if (error)
            *error = QStringLiteral("cannot read the trusted key %1: %2").arg(file.fileName(), file.errorString());
        // Empty bytes signal failure to the caller.
        return {};
    }
    return file.readAll();
}

bool SignatureCheck::verify(const QByteArray &publicKey, const QByteArray &data, const QByteArray &signature,
                            QString *error)
{
    rnp_ffi_t rawFfi = nullptr;
    if (rnp_ffi_create(&rawFfi, "GPG", "GPG") != RNP_SUCCESS)
        return fail(error, QStringLiteral("the OpenPGP library cannot start"));
    // Owned from here on. It is declared before the inputs and the operation, so it is destroyed
    // after them, while they may still refer to it.
    Ffi ffi(rawFfi);

    Input key = inputFrom(publicKey);
    if (!key || rnp_import_keys(ffi.get(), key.get(), RNP_LOAD_SAVE_PUBLIC_KEYS, nullptr) != RNP_SUCCESS)
        return fail(error, QStringLiteral("the trusted key cannot be read"));
    size_t keys = 0;
    // An import can succeed without yielding a public key; stopping here names the key file as the
    // cause instead of blaming the signature.
    if (rnp_get_public_key_count(ffi.get(), &keys) != RNP_SUCCESS || keys == 0)
        return fail(error, QStringLiteral("the trusted key file holds no public key"));

    Input signedData = inputFrom(data);
    Input sig = inputFrom(signature);
    rnp_op_verify_t rawOp = nullptr;
    if (!signedData || !sig || rnp_op_verify_detached_create(&rawOp, ffi.get(), signedData.get(), sig.get()) != RNP_SUCCESS)
        return fail(error, QStringLiteral("the signature cannot be checked"));
    Verify op(rawOp);
    // The result is not acted on yet: a failure is explained better by the state of the single
    // signatures below.
    const rnp_result_t result = rnp_op_verify_execute(op.get());

    size_t count = 0;
    // No signature at all must count as a failure, since the loop below would have nothing to
    // reject.
    if (rnp_op_verify_get_signature_count(op.get(), &count) != RNP_SUCCESS || count == 0)
        return fail(error, QStringLiteral("the signature file holds no signature (%1)")
                               .arg(QString::fromUtf8(rnp_result_to_string(result))));
    rnp_result_t firstBad = RNP_SUCCESS;
    for (size_t i = 0; i < count; ++i) {
        rnp_op_verify_signature_t one = nullptr;
        if (rnp_op_verify_get_signature_at(op.get(), i, &one) != RNP_SUCCESS)
            continue;
        const rnp_result_t status = rnp_op_verify_signature_get_status(one);
        // With two signatures, the first by an unknown key and the second good, the first turn
        // only notes the failure and the second returns true.
        if (status == RNP_SUCCESS && result == RNP_SUCCESS)
            return true;
        // Keeps the first failure only. When the signature itself is good but the operation
        // failed, the operation's result is the reason.
        if (firstBad == RNP_SUCCESS)
            firstBad = status == RNP_SUCCESS ? result : status;
    }
    return fail(error, statusText(firstBad));
}
