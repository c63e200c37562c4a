/*
 * Program entry: returns whatever QrApp::run gives for the arguments.
 */
#include "app/qrapp.h"

int main(int argc, char** argv)
{
    return QrApp::run(argc, argv);
}
