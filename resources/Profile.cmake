# Inputs of the build that a vendor build replaces without touching code. The local defaults
# point the program at the reference driver service on loopback.
include_guard(GLOBAL)
set(ZEL_RESOURCE_SECRET "Zm7q2Lx" CACHE STRING
    "Seven-character secret behind the pass phrase of the enciphered resources")
set(ZEL_CONSTANTS_INI "${CMAKE_SOURCE_DIR}/resources/profile/constants-local.ini" CACHE FILEPATH
    "INI text (section [main]) embedded enciphered as CONSTANTS")
# Builds configured before the translations existed still name the old placeholder file.
if(ZEL_LANGUAGES_DATA MATCHES "languages-placeholder[.]bin$")
  unset(ZEL_LANGUAGES_DATA CACHE)
endif()
set(ZEL_LANGUAGES_DATA "" CACHE FILEPATH
    "Translation data embedded enciphered as LANGUAGES; empty: resources/languages/*.txt, checked")
set(ZEL_SERVICE_PUBKEY_PEM "" CACHE FILEPATH
    "The driver service's RSA public key (PEM); empty: make a local key pair at build time")
if(NOT ZEL_RESOURCE_SECRET MATCHES "^[A-Za-z0-9_.+-]......$" OR
   NOT ZEL_RESOURCE_SECRET MATCHES "^[A-Za-z0-9_.+-]+$")
  message(FATAL_ERROR "ZEL_RESOURCE_SECRET must be seven letters, digits or _.+-")
endif()
