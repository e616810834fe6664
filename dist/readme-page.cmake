# Renders README.md as the page about Veltrane that the about box opens: cmake -DMARKDOWN=markdown_py
# -DSOURCE=README.md -DPAGE=README.html -P readme-page.cmake. The page is installed without the
# sources, so links to the other Markdown files become plain text.
foreach(variable MARKDOWN SOURCE PAGE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "readme-page.cmake needs -D${variable}=...")
  endif()
endforeach()
# The table of contents extension gives the headings the ids the README's own links use.
execute_process(COMMAND ${MARKDOWN} -x toc -x tables -o html ${SOURCE}
                OUTPUT_VARIABLE body RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MARKDOWN} could not render ${SOURCE} (${status}): ${errors}")
endif()
string(REGEX REPLACE "<a href=\"[^\"]*\\.md(#[^\"]*)?\">([^<]*)</a>" "\\2" body "${body}")
file(WRITE ${PAGE} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>Veltrane</title>
<style>
body { max-width: 50em; margin: 2em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.45; }
pre { background: #f0f3f8; padding: 0.6em 1em; overflow-x: auto; }
code { font-family: monospace; }
img { max-width: 100%; vertical-align: top; }
</style>
</head>
<body>
${body}
</body>
</html>
")
