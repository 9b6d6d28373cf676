// qorda-cli: the program without a window.
#include <iostream>

int main(int argc, char** argv) {
    (void)argv;
    if (argc < 2) {
        std::cerr << "usage: qorda-cli [options] ARGUMENT\n";
        return 2;
    }
    std::cerr << "qorda-cli: views are not available yet\n";
    return 1;
}
