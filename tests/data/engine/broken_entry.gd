ZXGENDICT 1
Title=Broken entry
an entry without a separator
