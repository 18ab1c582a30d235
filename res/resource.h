// Resource ids shared by the resource scripts and the code that loads them.
#pragma once

#define IDR_CA_BUNDLE   6085  // type "CRT": PEM bundle of trusted certificate authorities
#define IDR_CONFIG_INI  172   // type "INI": the embedded configuration
