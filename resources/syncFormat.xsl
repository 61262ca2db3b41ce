<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<!--
  Converts a design of the earlier format, which had no alternate box EQ
  settings, to the format with them: the box EQ bank, the limiter filter banks
  and the limiters (SBOXEQ, SLIMHPF, SLIMLPF, SLIML, SLIMH, HRDLIM) move from
  the top level into an option group of two options, both copies of the former
  elements, with selection 0. POSTLIMFLT stays where it is. A design already
  converted (it has an optiongroup) comes out unchanged: every top-level
  element is copied as it stands, one per line.
-->

<xsl:template match="project">
<project><xsl:text>&#10;</xsl:text>
<xsl:apply-templates select="*[not(@name='SBOXEQ' or @name='SLIMHPF' or @name='SLIMLPF' or @name='SLIML' or @name='SLIMH' or @name='HRDLIM')]"/>
<xsl:if test="not(optiongroup)">
<optiongroup><xsl:text>&#10;  </xsl:text>
<user_parameters><xsl:text>&#10;     </xsl:text><selection>0</selection><xsl:text>&#10;  </xsl:text></user_parameters><xsl:text>&#10;  </xsl:text>
<factory_defaults><xsl:text>&#10;     </xsl:text><selection>0</selection><xsl:text>&#10;  </xsl:text></factory_defaults><xsl:text>&#10;  </xsl:text>
<option><xsl:text>&#10;</xsl:text>
<xsl:apply-templates select="*[@name='SBOXEQ' or @name='SLIMHPF' or @name='SLIMLPF' or @name='SLIML' or @name='SLIMH' or @name='HRDLIM']"/>
<xsl:text>  </xsl:text></option><xsl:text>&#10;  </xsl:text>
<option><xsl:text>&#10;</xsl:text>
<xsl:apply-templates select="*[@name='SBOXEQ' or @name='SLIMHPF' or @name='SLIMLPF' or @name='SLIML' or @name='SLIMH' or @name='HRDLIM']"/>
<xsl:text>  </xsl:text></option><xsl:text>&#10;  </xsl:text>
</optiongroup><xsl:text>&#10;</xsl:text>
</xsl:if>
</project>
</xsl:template>

<xsl:template match="project/*">
<xsl:copy-of select="."/><xsl:text>&#10;</xsl:text>
</xsl:template>

</xsl:stylesheet>
