/*
 * Defines the shared port state, which starts closed on COM4.
 */
#include "link/PortState.h"

std::string PortName = "COM4";
bool PortOpen = false;
SerialPort PortHandle;
