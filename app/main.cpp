#include "Exceptions.h"
#include "Application.h"
#include "Unit1.h"

#include <cstdio>

int main() {
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& error) {
        // Only a fault of the program itself or an unusable setting ends up here: the
        // window's own failures are reported by the layer and the program goes on.
        (void)std::fprintf(stderr, "codecount: %s\n", error.what());
        Application->ShowException(error);
        return 1;
    }
    return 0;
}
