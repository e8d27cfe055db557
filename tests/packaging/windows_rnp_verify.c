/* Checks a detached OpenPGP signature the way the engine's updater does:
 * the trusted key file imported alone, then the verification's result and
 * each signature's own status.
 *
 *   windows_rnp_verify KEY FILE SIGNATURE
 *
 * Prints "valid", or why the signature is refused ("signature-invalid",
 * "key-not-found", or RNP's text for any other status), and exits with 0
 * only for a good signature by the key; 2 when the check cannot start. */
#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <stdio.h>

static const char *reason(rnp_result_t status)
{
    switch (status) {
    case RNP_ERROR_SIGNATURE_INVALID:
        return "signature-invalid";
    case RNP_ERROR_KEY_NOT_FOUND:
        return "key-not-found";
    default:
        return rnp_result_to_string(status);
    }
}

static int verify(rnp_ffi_t ffi, const char *dataPath, const char *sigPath)
{
    rnp_input_t data = NULL, sig = NULL;
    rnp_op_verify_t op = NULL;
    int code = 2;
    if (rnp_input_from_path(&data, dataPath) != RNP_SUCCESS || rnp_input_from_path(&sig, sigPath) != RNP_SUCCESS
        || rnp_op_verify_detached_create(&op, ffi, data, sig) != RNP_SUCCESS) {
        printf("cannot open the file or the signature\n");
    } else {
        const rnp_result_t result = rnp_op_verify_execute(op);
        size_t count = 0;
        rnp_result_t firstBad = result;
        if (rnp_op_verify_get_signature_count(op, &count) != RNP_SUCCESS)
            count = 0;
        code = 1;
        for (size_t i = 0; i < count && code != 0; ++i) {
            rnp_op_verify_signature_t one = NULL;
            if (rnp_op_verify_get_signature_at(op, i, &one) != RNP_SUCCESS)
                continue;
            const rnp_result_t status = rnp_op_verify_signature_get_status(one);
            if (status == RNP_SUCCESS && result == RNP_SUCCESS)
                code = 0;
            else if (i == 0 && status != RNP_SUCCESS)
                firstBad = status;
        }
        if (code == 0)
            printf("valid\n");
        else
            printf("%s\n", count == 0 ? "no signature" : reason(firstBad));
    }
    rnp_op_verify_destroy(op);
    rnp_input_destroy(sig);
    rnp_input_destroy(data);
    return code;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: windows_rnp_verify KEY FILE SIGNATURE\n");
        return 2;
    }
    rnp_ffi_t ffi = NULL;
    rnp_input_t key = NULL;
    size_t keys = 0;
    if (rnp_ffi_create(&ffi, "GPG", "GPG") != RNP_SUCCESS) {
        printf("the library cannot start\n");
        return 2;
    }
    int code = 2;
    if (rnp_input_from_path(&key, argv[1]) != RNP_SUCCESS
        || rnp_import_keys(ffi, key, RNP_LOAD_SAVE_PUBLIC_KEYS, NULL) != RNP_SUCCESS
        || rnp_get_public_key_count(ffi, &keys) != RNP_SUCCESS || keys == 0)
        printf("the key cannot be read\n");
    else
        code = verify(ffi, argv[2], argv[3]);
    rnp_input_destroy(key);
    rnp_ffi_destroy(ffi);
    return code;
}
