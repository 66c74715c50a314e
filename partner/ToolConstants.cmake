# Writes the embedded constants with the partner tool installers' real sizes and MD5 digests:
# @DOWN_TOOL1_SIZE@, @DOWN_TOOL1_MD5@, @DOWN_TOOL2_SIZE@ and @DOWN_TOOL2_MD5@ in IN become the
# values of the files TOOL1 and TOOL2. A constants file with literal values passes unchanged.
#   cmake -DIN=... -DOUT=... -DTOOL1=... -DTOOL2=... -P ToolConstants.cmake
foreach(n 1 2)
  file(SIZE ${TOOL${n}} DOWN_TOOL${n}_SIZE)
  file(MD5 ${TOOL${n}} md5)
  string(TOUPPER ${md5} DOWN_TOOL${n}_MD5)
endforeach()
configure_file(${IN} ${OUT} @ONLY)
