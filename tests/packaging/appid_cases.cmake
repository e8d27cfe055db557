# cmake -DSOURCE_DIR=<repo> -P appid_cases.cmake
# The application id made from site addresses, and addresses it refuses.
cmake_policy(VERSION 3.16)
include(${SOURCE_DIR}/cmake/QuillowAppId.cmake)

set(accepted
  "https://www.quillow-video.com|com.quillow_video.Quillow"
  "https://help.example.org|org.example.help.Quillow"
  "http://www.example.com:8080|com.example.Quillow"
  "HTTPS://WWW.My-Site.Co.UK|uk.co.my_site.Quillow"
  "https://example.com.|com.example.Quillow"
  "https://3d-video.example|example._3d_video.Quillow"
  "https://wwwx.example|example.wwwx.Quillow"
  "https://xn--bcher-kva.example|example.xn__bcher_kva.Quillow"
)
set(failures 0)
foreach(case IN LISTS accepted)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 site)
  list(GET case 1 expected)
  quillow_app_id(id "${site}")
  if(NOT id STREQUAL expected)
    message(SEND_ERROR "${site}: got ${id}, expected ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# The help menu appends paths to the address, so a path or a trailing slash
# would give broken links; hosts that give ids AppStream refuses (one label,
# IP addresses, non-ASCII names) are refused too. Each of these stops the
# configuration with a message that says why.
set(refused
  "https://www.quillow-video.com/|no path"
  "https://www.quillow-video.com/help|no path"
  "www.quillow-video.com|no path"
  "https://user@quillow-video.com|no path"
  "https://a..b|empty label"
  "|no path"
  "http://localhost|one label"
  "http://localhost:8080|one label"
  "https://intranet|one label"
  "http://127.0.0.1|IP address"
  "http://192.168.1.20:8000|IP address"
  "https://[::1]|IP address"
  "https://bücher.example|ASCII form"
)
foreach(case IN LISTS refused)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 site)
  list(GET case 1 reason)
  if(site STREQUAL "")
    set(reason "no path")
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/appid_refused.cmake
       "include(${SOURCE_DIR}/cmake/QuillowAppId.cmake)\nquillow_app_id(id \"${site}\")\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/appid_refused.cmake
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE said)
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  if(rc EQUAL 0)
    message(SEND_ERROR "'${site}' was accepted")
    math(EXPR failures "${failures} + 1")
  elseif(NOT said MATCHES "${reason}")
    message(SEND_ERROR "'${site}' was refused without saying '${reason}': ${said}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

list(LENGTH accepted a)
list(LENGTH refused r)
math(EXPR total "${a} + ${r}")
math(EXPR passed "${total} - ${failures}")
message("${passed} passed, ${failures} failed")
