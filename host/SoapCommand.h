#pragma once

/// velta-host soap --list | --wsdl DIR | --envelope PORTTYPE OPERATION: loads the module (which
/// registers its SOAP contracts) and runs the command through its VeltaSoapCommand entry.
/// Needs no display. argv[1] is "soap". Returns the exit code.
int runSoapCommand(int argc, char** argv);
