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
  "http://localhost|localhost.Quillow"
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
# would give broken links; each of these stops the configuration.
set(refused
  "https://www.quillow-video.com/"
  "https://www.quillow-video.com/help"
  "www.quillow-video.com"
  "https://user@quillow-video.com"
  "https://a..b"
  ""
)
foreach(site IN LISTS refused)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/appid_refused.cmake
       "include(${SOURCE_DIR}/cmake/QuillowAppId.cmake)\nquillow_app_id(id \"${site}\")\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/appid_refused.cmake
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(SEND_ERROR "'${site}' was accepted")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

list(LENGTH accepted a)
list(LENGTH refused r)
math(EXPR total "${a} + ${r}")
math(EXPR passed "${total} - ${failures}")
message("${passed} passed, ${failures} failed")
