ZXGENDICT 1
Name=No title line
a=b
