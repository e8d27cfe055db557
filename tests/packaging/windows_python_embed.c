/* A program that embeds the package's python311.dll the plain way, as the
   engine does, from a folder of its own name: the ._pth file beside the DLL
   must seal its path all the same. Built by windows_python.sh against the
   package's headers and import library alone (no -DMS_WIN64 of its own).
   Exits 0 when the path holds only the program's folder. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

int main(void)
{
    if (sizeof(Py_ssize_t) != sizeof(void *))
        return 3;
    Py_InitializeEx(0);
    int failed = PyRun_SimpleString(
        "import os, ssl, sys\n"
        "home = os.path.dirname(sys.executable).lower()\n"
        "print(sys.path)\n"
        "assert sys.path and all(p.lower().startswith(home) for p in sys.path), sys.path\n"
        "assert not any('leak' in p for p in sys.path)\n");
    if (Py_FinalizeEx() < 0)
        return 2;
    return failed ? 1 : 0;
}
