// Tripora: the travel assistant.
#include "app/TriporaApp.h"

int main(int argc, char** argv) { return tripora::runTripora(argc, argv); }
